/* steps */
say "one"; say "two"
do i = 1 to 3; x = i; end
say "after" x
exit
