' Task 4: counting in a scene. Two numbers typed into fields, checked exactly.
print "Задание 4: сад / Task 4: the garden"
show "garden"
map "garden"
color 15, 1, 14
font 4: print @ "t", "Сад / The garden": font 0
data "яблок на дереве", "apples are on the tree", "P", "7"
data "облаков на небе", "clouds are in the sky", "C", "3"
for i = 1 to 2
read ru$, en$, o$, n$
tot = tot + 1
k = 0
print @ "q", b3$
print @ "q", str(i) + ". Сколько " + ru$ + "? / How many " + en$ + "?" + nl$ + "   Впиши число и нажми Enter. / Type the number, press Enter."
count:
ask a$ @ "a" using "Ответ / Answer: __"
test a$ to r on n$
if r = 0 then goto hit
k = k + 1
if ent = 63 then fc = 14: msg$ = "Смотри, они мигают! Посчитай их. / Look, they are blinking! Count them." else fc = 13: msg$ = "Не так. Посчитай ещё раз! / No. Count once more!"
gosub say
blink o$
if k < 3 then goto count
fc = 14: msg$ = "Их " + n$ + ". / There are " + n$ + "."
gosub say
goto after
hit:
if k = 0 then pts = pts + 1
fc = 10: msg$ = "Верно, " + n$ + "! / Right, " + n$ + "!"
gosub say
after:
delay 15
next i
chain "quick"
end

say:
color fc, 1: print @ "f", b2$: print @ "f", msg$: color 15, 1
return
