# The steps, in the order the Specification lists them.
set(x "# not a comment: the Part")
message(STATUS "${x}") # as spec pieces 2 and 4 say
