' Task 2: shapes. Click one shape, click two shapes in any order, type letters in fields.
print "Задание 2: фигуры / Task 2: shapes"
show "shapes"
map "shapes"
color 15, 1, 14
font 4: print @ "t", "Фигуры / Shapes": font 0
' The letters of the shapes, drawn over the sky at the top-left cell of each.
color 0, 16
for i = 1 to 6
l$ = mid("ABCDEF", i, 1)
print @ l$, l$
next i
color 15, 1
' The question key: "?" ends an answer and asks for a hint, in every later task too.
set enter "?"

tot = tot + 1
k = 0
print @ "q", "1. Щёлкни мышью по кругу." + nl$ + "   Click the circle."
circle:
ask a$, 1
test a$ to r on "A"
if r = 0 then goto round
k = k + 1
fc = 13: msg$ = "Это не круг. Круг мигает - щёлкни по нему." + nl$ + "That is not the circle. It is blinking: click it."
gosub say
blink "A"
goto circle
round:
if k = 0 then pts = pts + 1
fc = 10: msg$ = "Верно, это круг! / Right, that is the circle!"
gosub say
delay 15

tot = tot + 1
print @ "q", b3$
print @ "q", "2. Щёлкни по обеим красным фигурам, в любом порядке." + nl$ + "   Click both red shapes, in any order."
ask a$, 2
tgroup a$ to r on "AE"
if r = 0 then pts = pts + 1: fc = 10: msg$ = "Верно! Круг A и ромб E. / Right! Circle A and rhombus E." else fc = 13: msg$ = "Не совсем: красные - круг A и ромб E." + nl$ + "Not quite: the red ones are circle A and rhombus E."
gosub say
blink "AE", 1
delay 15

tot = tot + 1
k = 0
print @ "q", b3$
print @ "q", "3. Впиши буквы всех четырёхугольников, в любом порядке, и нажми Enter." + nl$ + "   Type the letters of all four-sided shapes, any order, then Enter." + nl$ + "   ? - подсказка / ? for a hint"
quad:
ask a$ @ "a" using "Ответ / Answer: ___"
if ent = 63 then fc = 14: msg$ = "У четырёхугольника четыре угла: квадрат, ромб, ..." + nl$ + "A four-sided shape has four corners: a square, a rhombus, ...": gosub say: goto quad
nctgroup a$ to r on "BEF"
if r = 0 then goto four
k = k + 1
fc = 13: msg$ = "Не все или лишние буквы. Попробуй ещё. / Something is missing or extra. Again."
gosub say
if k < 2 then goto quad
fc = 14: msg$ = "Ответ: B, E, F - квадрат, ромб, прямоугольник." + nl$ + "The answer: B, E, F - square, rhombus, rectangle."
gosub say
blink "BEF"
goto done
four:
if k = 0 then pts = pts + 1
fc = 10: msg$ = "Отлично: квадрат, ромб и прямоугольник! / Great: square, rhombus, rectangle!"
gosub say
done:
delay 20
chain "colors"
end

' The message msg$ in colour fc on the feedback lines.
say:
color fc, 1: print @ "f", b2$: print @ "f", msg$: color 15, 1
return
