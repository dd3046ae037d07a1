/* error */
say "before"
x = substr()
say "never"
