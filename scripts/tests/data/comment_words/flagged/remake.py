"""Writes the fixtures
from piece-04's tables."""
x = "the Part"  # a string and then a Part's comment
