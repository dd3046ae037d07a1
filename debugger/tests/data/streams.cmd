/* streams */
say "hello"
pull reply
say "got" reply
