// Empty: the layer check links its library whole around this file.
