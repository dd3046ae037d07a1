/* counting */
do i = 1 to 100000000
  x = i
end
