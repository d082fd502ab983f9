# The steps, in the order the @S lists them.
set(x "# not a comment: the @P")
message(STATUS "${x}") # as @c @ks 2 and 4 say
# @c: the steps in order
# the @cs list the steps
# each @Q names a step
# see @n @h
