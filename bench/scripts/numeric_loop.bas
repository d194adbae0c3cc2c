x = 0: for i = 1 to 3000000: x = i * 3 + 1: next
print x
