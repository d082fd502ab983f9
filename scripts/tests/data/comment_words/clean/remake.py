"""Writes the fixtures from the layout tables."""
name = "the @Ps"  # the parts of the name
