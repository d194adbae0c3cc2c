' Task 2, in the garden: count the apples, then click the sun.
show "garden"
map "garden"
color 15, 1, 14
print @ "t", "Сад / The garden"
print @ "q", "Сколько яблок на дереве? / How many apples are on the tree?"
tries = 0
count:
ask a$ @ "a" using "Ответ / Answer: _____"
nctest a$ to r on "3 три three"
if r = 0 then goto correct
tries = tries + 1
print @ "f", "Нет, посчитай ещё раз! / No, count them again!"
blink "A"
if tries < 2 then goto count
show "garden" @ "f"
print @ "f", "Их три. / There are three."
goto sun
correct:
points = points + 1
show "garden" @ "f"
print @ "f", "Верно! / Right!"
sun:
delay 10
' The picture again where the question was: the old text is gone.
show "garden" @ "q"
print @ "q", "Щёлкни по солнцу. / Click the sun."
ask s$, 1
test s$ to r on "S"
if r = 0 then points = points + 1: blink "S"
delay 10
cls
print name$; ": "; points; " / 2"
