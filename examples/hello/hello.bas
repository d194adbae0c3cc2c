' A first lesson for the text-mode player: a question, a check, a second task.
print "Здравствуй! Hello!"
print "Сколько будет 6 * 7? What is 6 * 7?"
tries = 0
again:
ask a$
tries = tries + 1
test a$ to r on "42 сорок две forty-two"
if r = 0 then print "Верно! Right!": goto done
print "Не так, попробуй ещё. Not quite, try again."
if tries < 3 then goto again
print "Ответ / the answer: 42"
done:
chain "words"
