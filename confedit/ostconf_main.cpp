// ostconf: the sysop's configuration editor.
int main() { return 0; }
