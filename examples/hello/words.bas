' The second task: three answers, letters in any case, in any order.
print "Назови три цвета флага России, по одному. Name the three colours of the Russian flag, one at a time."
count = 0
found$ = ""
for i = 1 to 3
ask a$
nctest a$ to r, w$ on "белый синий красный white blue red"
if r = 0 and instr(found$, w$) = 0 then count = count + 1: found$ = found$ + w$
next
print "Верных ответов / right answers:"; count
if count = 3 then goto best
print "Молодец, что попробовал! Good try!"
end
best:
print "Отлично! Well done!"
