' Task 1, on the text screen: the learner's name.
cls
print "Яблоки / Apples"
print
input "Как тебя зовут / What is your name" name$
print "Привет, "; name$; "! / Hello, "; name$; "!"
points = 0
chain "garden"
