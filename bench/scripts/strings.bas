t$ = "abcdefghijklmnopqrstuvwxyz"
n = 0
k = 1
for i = 1 to 200000
s$ = mid(t$, k, 3) + chr(asc(mid(t$, k, 1)) - 32) + str(k)
n = n + len(s$) + instr(t$, mid(s$, 2, 1))
k = k + 1
if k > 24 then k = 1
next
print n
