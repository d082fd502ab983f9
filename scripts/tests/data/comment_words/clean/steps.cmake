# The parts of a name, joined with "_".
set(spec "the @P") # a string, not a comment
