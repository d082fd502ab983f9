"""Writes the fixtures
from @k-04's tables."""
x = "the @P"  # a string and then a @P's comment
