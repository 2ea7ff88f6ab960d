// Only here so that the precompiled headers have a library to belong to.
