' Task 3: colours. Name the colour of three shapes in fields; the answers are checked
' without regard to case, in Russian or in English; then the answers are listed again.
print "Задание 3: цвета / Task 3: colours"
show "shapes"
map "shapes"
color 15, 1, 14
font 4: print @ "t", "Цвета / Colours": font 0
' Accepted answers may hold spaces: they are separated by commas.
set delimiter ","
list:
data "A", "круг", "circle", "red", "красный,red"
data "C", "треугольник", "triangle", "green", "зелёный,зеленый,green"
data "D", "звезда", "star", "yellow", "жёлтый,желтый,yellow"
for i = 1 to 3
read o$, ru$, en$, ce$, ok$
tot = tot + 1
k = 0
print @ "q", b3$
print @ "q", str(i) + ". Какого цвета " + ru$ + "? / What colour is the " + en$ + "?" + nl$ + "   Впиши и нажми Enter; ? - подсказка. / Type it, press Enter; ? for a hint."
blink o$, 2
again:
ask a$ @ "a" using "Ответ / Answer: __________"
if ent = 63 then k = 2: goto tell
nctest a$ to r on ok$
if r = 0 then goto hit
k = k + 1
fc = 13: msg$ = "Не так (ошибка в букве " + str(r) + "). Ещё раз! / Not quite (letter " + str(r) + "). Again!"
gosub say
if k < 2 then goto again
tell:
fc = 14: msg$ = "Это " + cut(ok$, 1) + " / It is " + ce$
gosub say
goto after
hit:
if k = 0 then pts = pts + 1
fc = 10: msg$ = "Верно: " + ru$ + " - " + cut(ok$, 1) + ". / Right: the " + en$ + " is " + ce$ + "."
gosub say
after:
delay 15
next i

' The answers once more, read again from the list.
reset list
print @ "q", b3$
print @ "a", bl$
print @ "f", b2$
msg$ = "Ответы / The answers:"
for i = 1 to 3
read o$, ru$, en$, ce$, ok$
msg$ = msg$ + "  " + o$ + " " + cut(ok$, 1)
next i
print @ "q", msg$
delay 30
chain "garden"
end

say:
color fc, 1: print @ "f", b2$: print @ "f", msg$: color 15, 1
return
