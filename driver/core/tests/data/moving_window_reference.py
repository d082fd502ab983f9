import numpy as np
from scipy.ndimage import uniform_filter1d, median_filter
v = np.array([3.0, 7.5, 2.0, 9.0, 4.5, 4.0, 12.0, 1.0, 6.5, 8.0, 5.5, 3.5, 10.0, 2.5, 7.0, 6.0, 11.0, 0.5, 9.5, 4.25])
print("# made by: /usr/bin/python3 driver/core/tests/data/moving_window_reference.py > driver/core/tests/data/moving_window_reference.txt (Debian python3-scipy: uniform_filter1d and median_filter, mode nearest)")
print("values " + " ".join(repr(float(x)) for x in v))
for w in (3, 5, 7, 11):
    print("average %d " % w + " ".join(repr(float(x)) for x in uniform_filter1d(v, size=w, mode='nearest')))
    print("median %d " % w + " ".join(repr(float(x)) for x in median_filter(v, size=w, mode='nearest')))
