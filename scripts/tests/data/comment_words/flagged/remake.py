"""Writes the fixtures
from @k-04's tables."""
x = "the @P"  # a string and then a @P's comment
# @k 3 gives the layout
y = 1  # @C: the names of the fields
