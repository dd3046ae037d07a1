#!/bin/bash
# A host that sends 65,528 letters (past the capture buffer's wrap), then,
# after a pause, a tail with a zero byte in it.
head -c 65528 /dev/zero | tr '\0' a
sleep 0.5
printf 'TA\0IL\r\n'
exec cat > /dev/null
