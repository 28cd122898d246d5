// The other half of the clash in clash_one.cpp: the same name, another layout.
struct field {
    unsigned short offset;
    const char *name;
};
static const field fields[] = {{2, "two"}};

int two(int i) { return fields[i].offset; }
