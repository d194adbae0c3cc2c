i = 0
goto top
l1:
l2:
l3:
l4:
l5:
l6:
l7:
l8:
l9:
l10:
l11:
l12:
l13:
l14:
l15:
l16:
l17:
l18:
l19:
l20:
l21:
l22:
l23:
l24:
l25:
l26:
l27:
l28:
l29:
l30:
top:
i = i + 1
if i >= 2000000 then done
goto top
done:
print i
