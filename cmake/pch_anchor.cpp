// The precompiled header holders need one source of their own to compile.
