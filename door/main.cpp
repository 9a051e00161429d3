// The door program: runs one call.
int main() { return 0; }
