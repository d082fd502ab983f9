# The parts of a name, joined with "_".
set(spec "the @P") # a string, not a comment
# A piece of the path, a part of the name; the pieces are joined.
