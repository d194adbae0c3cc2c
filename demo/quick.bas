' Task 5: quick sums against the clock: every answer has ten seconds.
print "Задание 5: быстрый счёт / Task 5: quick sums"
show "clock"
map "clock"
color 15, 1, 14
font 4: print @ "t", "Быстрый счёт / Quick sums": font 0
print @ "q", "На каждый пример 10 секунд! Впиши ответ и нажми Enter." + nl$ + "10 seconds for each sum! Type the answer, press Enter."
' 182 clock ticks are ten seconds.
set enter 182
x = 7: y = 5: gosub sum
x = 9: y = 6: gosub sum
x = 8: y = 8: gosub sum
set enter 1000000
delay 15
chain "island"
end

' One sum x + y, asked in a field with the time limit.
sum:
tot = tot + 1
font 4
print @ "n", str(x) + " + " + str(y) + " = ?  "
font 0
ask a$ @ "a" using "Ответ / Answer: ___"
if ent = 9 then fc = 13: msg$ = "Время вышло! Ответ: " + str(x + y) + " / Time is up! It is " + str(x + y) + ".": gosub say: return
test a$ to r on str(x + y)
if r = 0 then pts = pts + 1: fc = 10: msg$ = "Верно! / Right!" else fc = 13: msg$ = "Нет, " + str(x) + " + " + str(y) + " = " + str(x + y) + ". / No, it is " + str(x + y) + "."
gosub say
delay 15
return

say:
color fc, 1: print @ "f", b2$: print @ "f", msg$: color 15, 1
return
