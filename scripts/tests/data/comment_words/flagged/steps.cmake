# The steps, in the order the @S lists them.
set(x "# not a comment: the @P")
message(STATUS "${x}") # as @c pieces 2 and 4 say
