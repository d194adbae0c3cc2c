c = 0
for i = 1 to 1000
for j = 1 to 1000
c = c + 1
next
next
print c
