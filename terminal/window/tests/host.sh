#!/bin/bash
# A host for the logon test: asks for a user and a password, the password
# prompt split across the end of row 0 and the start of row 1, and records in
# $1 what it was sent. Lines end in carriage returns, as terminals send them.
log=$1
printf '%076s' 'login'
printf 'Pass'
printf 'word:'
IFS= read -r -d $'\r' user
printf '%s\n' "user=$user" >> "$log"
IFS= read -r -d $'\r' pass
printf '%s\n' "pass=$pass" >> "$log"
printf '\r\nWelcome\r\n'
while IFS= read -r -d $'\r' line; do printf '%s\n' "line=$line" >> "$log"; done
