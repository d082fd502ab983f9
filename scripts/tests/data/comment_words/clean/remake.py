"""Writes the fixtures from the layout tables."""
name = "the Parts"  # the parts of the name
