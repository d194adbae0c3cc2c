s = 0
for i = 1 to 50000
reset items
for j = 1 to 10
read d
s = s + d
next
next
print s
end
items:
data 1, 2, 3, 4, 5, 6, 7, 8, 9, 10
