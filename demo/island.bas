' Task 6: the island map. Click the places named; each found place is coloured in.
print "Задание 6: карта / Task 6: the map"
show "islandgrey"
map "island"
color 15, 1, 14
font 4: print @ "t", "Карта острова / Island map": font 0
data "L", "озеро", "the lake"
data "F", "лес", "the forest"
data "M", "горы", "the mountains"
data "V", "деревня", "the village"
for i = 1 to 4
read o$, ru$, en$
tot = tot + 1
k = 0
print @ "q", b3$
print @ "q", str(i) + ". Где на карте " + ru$ + "? Щёлкни туда." + nl$ + "   Where on the map is " + en$ + "? Click there."
place:
ask a$, 1
test a$ to r on o$
if r = 0 then goto found
k = k + 1
fc = 13: msg$ = "Нет, не здесь. Смотри, где мигает! / No, not there. Look where it blinks!"
gosub say
blink o$, 3
if k < 2 then goto place
found:
if k = 0 then pts = pts + 1: fc = 10: msg$ = "Верно! / Right!" else fc = 14: msg$ = "Вот оно. / Here it is."
gosub say
show "island" @ o$
delay 10
next i
delay 15
chain "final"
end

say:
color fc, 1: print @ "f", b2$: print @ "f", msg$: color 15, 1
return
