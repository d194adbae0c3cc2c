' Task 1: the text screen. Greets the learner, asks for a name and sets up the
' values that every later task shares.
cls
print "================================================================================"
print "           Фигуры, цвета и карта          Shapes, colours and a map"
print "================================================================================"
print
print "Урок из шести заданий. / A lesson of six tasks."
print "Отвечай клавишами или щелчком мыши по рисунку."
print "Answer with the keys or by clicking the picture."
print "Esc - выход из урока. / Esc leaves the lesson."
print
input "Как тебя зовут / What is your name" nm$
print
print "Привет, "; nm$; "! / Hello, "; nm$; "!"
print "Заданий / tasks:", 6, "Баллов / points:", 15
print
print "Нажми пробел, чтобы начать. / Press Space to begin."
' Shared by the later tasks: the score, a line break for texts at objects, and blank
' lines that wipe the text panel.
pts = 0
tot = 0
nl$ = chr(10)
bl$ = "                                                                             "
b2$ = bl$ + nl$ + bl$
b3$ = b2$ + nl$ + bl$
' Space, Enter or Esc ends the wait at once.
delay 600
chain "shapes"
