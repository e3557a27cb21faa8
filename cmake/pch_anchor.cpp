// The one source of a target that only compiles a shared precompiled header.
