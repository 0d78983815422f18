#pragma once

class ComponentRegistrarProvider;

// Registers the host's ten native components, in their fixed order.
void registerNativeComponents(ComponentRegistrarProvider &provider);
