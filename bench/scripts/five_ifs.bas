c = 0
for i = 1 to 1000000
if i > 10 then c = c + 1
if i < 5 then c = c + 2
if i = 7 then c = c + 3
if i <> 8 then c = c + 1
if i >= 999990 then c = c + 5
next
print c
