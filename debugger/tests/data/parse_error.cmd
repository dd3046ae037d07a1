say 1
do i = 1 to 3
  say i

say 2
if x then
