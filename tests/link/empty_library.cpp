// Linked like the plug-in but with nothing in it: what its .init_array holds is the toolchain's.
