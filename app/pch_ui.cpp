// The anchor of the screens' precompiled header.
