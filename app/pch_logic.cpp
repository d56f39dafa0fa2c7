// The anchor of the logic's precompiled header.
