/* watches */
v = "first"
s.2 = "line" || "0a"x || "two" || "09"x || "end"
i = 2
v = "second"
say v
