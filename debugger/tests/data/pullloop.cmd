/* pull loop */
do forever
  pull x
end
