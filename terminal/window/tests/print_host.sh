#!/bin/bash
# A KORDANC host that prints twice (DLE DC2 ... DLE DC4) between screen text,
# the first request ending in a form feed, then shows "done".
printf 'screen one\020\022page one\f\020\024more screen\020\022page two\020\024done'
exec cat > /dev/null
