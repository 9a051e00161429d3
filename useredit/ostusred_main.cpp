// OSTUSRED: the sysop's full-screen editor of the door user file.
int main() { return 0; }
