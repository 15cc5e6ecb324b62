// The precompiled headers the test programs share are built with this file.
