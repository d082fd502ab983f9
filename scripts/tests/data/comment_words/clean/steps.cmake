# The parts of a name, joined with "_".
set(spec "the Part") # a string, not a comment
