# ravlin-errors.awk: the errors of a ravlin listing as "file:line: error N: message"
# lines, the form that editors and CI annotations understand.
#   awk -v source=prog.asm -f ravlin-errors.awk prog.LST
# Every error line follows the listed line it belongs to, whose line number
# stands in columns 26 to 30, counting from 1.
/^  \*\* ERROR \*\* - [0-9]+ - / {
    message = $0
    sub(/^  \*\* ERROR \*\* - [0-9]+ - /, "", message)
    printf "%s:%d: error %s: %s\n", source, line, $5, message
    next
}
{ line = substr($0, 26, 5) + 0 }
