' Task 7: the score. A star for every point, a medal for half of them, and the
' result on the text screen when the lesson ends.
print "Задание 7: итог / Task 7: the score"
show "night"
map "night"
color 15, 1, 14
font 4: print @ "t", "Итог / Your score": font 0
print @ "q", nm$ + ", баллов: " + str(pts) + " из " + str(tot) + "." + nl$ + nm$ + ", your score: " + str(pts) + " of " + str(tot) + "."
' One slot per question; the stars light up one by one.
st$ = ""
sc$ = ""
for i = 1 to tot
st$ = st$ + "_ "
sc$ = sc$ + "* "
next i
color 7, 16
print @ "s", st$
color 15, 1
set blink 2
for i = 1 to pts
blink i @ "s" using st$, 4
color 14, 16
print @ "s", mid(sc$, 1, 2 * i)
next i
color 15, 1
if pts * 2 >= tot then goto medal
print @ "f", "Пройди урок ещё раз и получи медаль!" + nl$ + "Play the lesson again to win the medal!"
goto bye
medal:
show "medal" on "M"
blink "M", 5
print @ "f", "Ты получаешь медаль! / You win the medal!"
bye:
print @ "h", "Нажми пробел, чтобы закончить. / Press Space to finish."
delay 600
' After the end the text screen shows the result.
cls
print "Урок окончен / The lesson is over."
print nm$; ": "; pts; " / "; tot
end
